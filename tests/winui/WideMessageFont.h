// For the life of the object, the system's message font, which forms use for
// their controls, is a monospaced face, much wider than the Tahoma the stored
// layouts were made with; the old font comes back at the end. The change is
// not written to the registry's files, but it is not this process's alone:
// Wine keeps it in the prefix's volatile registry, so every program of the
// same Wine session sees the face until it is set back, and a test that
// crashes meanwhile leaves it set for the session. The tests that use it
// therefore run in rigs of their own (a prefix copy and a Wine server that
// end with the test), never beside other window tests.
#pragma once

#include <gtest/gtest.h>

#include "WinApi.h"

#include <cstring>
#include <string>

class TWideMessageFont {
public:
    TWideMessageFont() {
        saved_.cbSize = sizeof saved_;
        ok_ = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof saved_, &saved_, 0) != FALSE;
        EXPECT_TRUE(ok_) << "the message font could not be read";
        for (const char* face : {"DejaVu Sans Mono", "Courier New", "Lucida Console"}) {
            if (HasFace(face)) {
                face_ = face;
                break;
            }
        }
        EXPECT_FALSE(face_.empty()) << "no monospaced face is installed";
        if (!ok_ || face_.empty())
            return;
        NONCLIENTMETRICSA wide = saved_;
        std::strcpy(wide.lfMessageFont.lfFaceName, face_.c_str());
        wide.lfMessageFont.lfCharSet = DEFAULT_CHARSET;
        set_ = SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, sizeof wide, &wide, 0) != FALSE;
        EXPECT_TRUE(set_) << "the message font could not be changed";
    }
    TWideMessageFont(const TWideMessageFont&) = delete;
    TWideMessageFont& operator=(const TWideMessageFont&) = delete;
    ~TWideMessageFont() {
        if (set_)
            SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, sizeof saved_, &saved_, 0);
    }

    // Whether the system's message font is now the wide face.
    bool Active() const {
        NONCLIENTMETRICSA now{};
        now.cbSize = sizeof now;
        return set_ && SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof now, &now, 0) &&
               face_ == now.lfMessageFont.lfFaceName;
    }

private:
    // A font enumeration callback: the interface's calling convention, which a
    // lambda does not have on 32 bits.
    static int CALLBACK FaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM out) {
        *reinterpret_cast<bool*>(out) = true;
        return 0;
    }

    static bool HasFace(const char* face) {
        LOGFONTA wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(wanted.lfFaceName, face);
        HDC screen = GetDC(nullptr);
        bool found = false;
        EnumFontFamiliesExA(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
        ReleaseDC(nullptr, screen);
        return found;
    }

    NONCLIENTMETRICSA saved_{};
    std::string face_;
    bool ok_ = false;
    bool set_ = false;
};
