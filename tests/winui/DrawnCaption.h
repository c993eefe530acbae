// A caption as a label or a button draws it: "&x" shows x underlined, "&&"
// one '&'. The host's model faces and the Windows tests' measuring both take
// a caption as drawn.
#pragma once

#include <cstddef>
#include <string>

inline std::string AsDrawn(const std::string& caption) {
    std::string drawn;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        drawn += caption[i];
    }
    return drawn;
}
