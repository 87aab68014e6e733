// SPDX-License-Identifier: MIT
#pragma once
// What a script does with a field of skarvello-cli's output: "\\" and "\xHH" undone, nothing
// else, so that a test shows the exact bytes come back.
#include <gtest/gtest.h>

#include <string>

inline std::string Unescape(const std::string& Field)
{
    std::string Out;
    for (std::size_t I = 0; I < Field.size(); ++I) {
        if (Field[I] != '\\') {
            Out += Field[I];
        } else if (Field.at(I + 1) == '\\') {
            Out += '\\';
            ++I;
        } else {
            EXPECT_EQ(Field.at(I + 1), 'x') << Field;
            Out += static_cast<char>(std::stoi(Field.substr(I + 2, 2), nullptr, 16));
            I += 3;
        }
    }
    return Out;
}
