// TApplication: the application object. It owns the program's forms and runs
// the message loop until the main form closes.
//
// Its own window is a real top-level window of no size at the middle of the
// screen. It carries the program's taskbar button and owns every form; a
// window with an owner gets no button of its own, so hiding the application
// window (ShowWindow with SW_HIDE) takes the program off the taskbar while its
// forms stay usable.
#pragma once

#include "Form.h"
#include "Handles.h"
#include "Window.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TApplication : public TWindow {
public:
    // iconId names the program's icon in its resources; 0 for none.
    explicit TApplication(std::string title, WORD iconId = 0);
    ~TApplication() override;

    const std::string& Title() const noexcept { return title_; }
    HICON Icon() const noexcept { return icon_.get(); }
    HICON SmallIcon() const noexcept { return smallIcon_.get(); }

    // Creates a form. The first one made is the main form: Run shows it, and
    // closing it ends the program. An exception raised by its FormCreate is
    // reported like any other handler's, and the form is kept.
    template <typename Form, typename... Args> Form& CreateForm(Args&&... args) {
        auto form = std::make_unique<Form>(std::forward<Args>(args)...);
        Form& made = *form;
        AdoptForm(std::move(form));
        return made;
    }
    TForm* MainForm() const noexcept { return mainForm_; }

    // Shows the application window and the main form, then handles messages
    // until the main form closes.
    void Run();

    // Handles the messages already waiting, then returns.
    void ProcessMessages();

    // Ends the message loop.
    void Terminate();

    // Reports the exception being handled in a message box titled with the
    // application's title. For use inside a catch block; while the
    // application object exists, it is the windows' error report.
    static void HandleException() noexcept;

    // The running application object, or null before it is made.
    static TApplication* Current() noexcept { return current_; }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void AdoptForm(std::unique_ptr<TForm> form);
    void DispatchOne(MSG& message);

    static inline TApplication* current_ = nullptr;

    std::string title_;
    UniqueIcon icon_;
    UniqueIcon smallIcon_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

// The application object; one must exist.
TApplication& Application();
