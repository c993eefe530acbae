// The program's entry: one copy at a time, then the settings window's life.
#include "Application.h"
#include "PowerThrottling.h"
#include "PrevInst.h"
#include "Unit1.h"
#include "resource.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (HoldInstanceGuard(InstanceName) == nullptr)
        return 0;
    // The pump's 5 ms from the start, though the program's windows are hidden.
    KeepTimerResolutionWhileHidden();

    TApplication application("Ostrelle", IDI_OSTRELLE);
    application.CreateForm<TForm1>();
    application.Run();
    return 0;
}
