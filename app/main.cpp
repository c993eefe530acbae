// The program's entry: one copy at a time, then the settings window's life.
#include "Application.h"
#include "PrevInst.h"
#include "Unit1.h"
#include "resource.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The guard is kept for the whole run; the system lets the name go when
    // the process ends.
    static TPrevInst guard;
    if (guard.Check(InstanceName) == nullptr)
        return 0;

    TApplication application("Ostrelle", IDI_OSTRELLE);
    application.CreateForm<TForm1>();
    application.Run();
    return 0;
}
