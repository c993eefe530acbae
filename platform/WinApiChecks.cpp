// What the program assumes of the Windows records it shares with the system
// and of the callbacks it hands over, checked whenever a Windows build
// compiles. Most of it differs between 32 and 64 bits, and only the 64-bit
// build runs here, so the 32-bit release is held to it by these checks alone.
// Nothing here becomes code.
#include "TrayIcon.h"
#include "mWavInOut.h"

#include <cstddef>

// The wave interface's buffer header, byte-packed by the system's headers.
// The playback slot's marker dwUser is used through std::atomic_ref, whose
// alignment mWavInOut.h derives from this layout.
static_assert(alignof(WAVEHDR) == 1, "the system's WAVEHDR is byte-packed");
#ifdef _WIN64
static_assert(sizeof(WAVEHDR) == 48);
static_assert(offsetof(WAVEHDR, dwUser) == 16);
static_assert(std::atomic_ref<DWORD_PTR>::required_alignment == 8);
#else
static_assert(sizeof(WAVEHDR) == 32);
static_assert(offsetof(WAVEHDR, dwUser) == 12);
static_assert(std::atomic_ref<DWORD_PTR>::required_alignment == 4);
#endif
static_assert(WaveHeaderAlignment == std::atomic_ref<DWORD_PTR>::required_alignment);
// The arrays themselves carry that alignment (GCC's __alignof__ of a variable
// sees its alignas), so every header's dwUser is aligned for atomic_ref.
static_assert(__alignof__(WaveOutHeaders) >= std::atomic_ref<DWORD_PTR>::required_alignment);
static_assert(__alignof__(WaveInHeaders) >= std::atomic_ref<DWORD_PTR>::required_alignment);

// The format description the drivers read: 18 packed bytes on both.
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, wFormatTag) == 0);
static_assert(offsetof(WAVEFORMATEX, nChannels) == 2);
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8);
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == 14);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

// The notification-area record in its first version, which every shell
// reads: the tray icon hands the shell this many bytes of it.
#ifdef _WIN64
static_assert(offsetof(NOTIFYICONDATAA, hIcon) == 32);
static_assert(TrayIconDataSize == 104);
#else
static_assert(offsetof(NOTIFYICONDATAA, hWnd) == 4);
static_assert(offsetof(NOTIFYICONDATAA, uID) == 8);
static_assert(offsetof(NOTIFYICONDATAA, uFlags) == 12);
static_assert(offsetof(NOTIFYICONDATAA, uCallbackMessage) == 16);
static_assert(offsetof(NOTIFYICONDATAA, hIcon) == 20);
static_assert(offsetof(NOTIFYICONDATAA, szTip) == 24);
static_assert(TrayIconDataSize == 88);
#endif

// The wave callbacks have exactly the interface's callback type, calling
// convention included: a procedure of another shape does not convert. (They
// are also held in this type where they are handed to the open calls; the
// timer's callback and the window procedure are passed straight to parameters
// of the interface's own types, which checks them the same way.)
[[maybe_unused]] constexpr LPWAVECALLBACK CaptureCallback = &WaveInCallback;
[[maybe_unused]] constexpr LPWAVECALLBACK PlaybackCallback = &WaveOutCallback;
