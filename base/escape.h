// SPDX-License-Identifier: MIT
#pragma once
// Names as the programs print them: one line, safe for a terminal, and reversible. A backslash
// becomes "\\"; every byte outside valid UTF-8, and every byte of a control character (C0, DEL,
// C1), of U+2028/U+2029 or of a format character (Unicode's general category Cf: the
// bidirectional controls, the invisible joiners, spaces and marks, the tags), becomes "\xHH"
// (upper-case hex); everything else stays as it is. So "\\" -> '\' and "\xHH" -> byte 0xHH
// give back the exact bytes. The bytes of AlsoHex (ASCII, such as the quote that closes a quoted
// field) are written "\xHH" too.
#include <cstddef>
#include <string>
#include <string_view>

std::string EscapeName(std::string_view Bytes, std::string_view AlsoHex = {});

// The longest start of Bytes, escaped as EscapeName escapes it, that takes at most Columns
// terminal columns: cut between characters, never inside an escape. Used, its columns.
std::string EscapeNameWithin(std::string_view Bytes, std::size_t Columns, std::size_t& Used);

// The columns a terminal gives C, as the terminal's programs count them: 2 for a wide or
// fullwidth character, 0 for a mark drawn on the one before it, else 1.
std::size_t TerminalColumns(char32_t C);

// The columns that Printed, valid UTF-8 as EscapeName writes it, takes on a terminal.
std::size_t PrintedColumns(std::string_view Printed);

// The length of the valid UTF-8 sequence at the start of Bytes (not empty) and its code point
// in Code, or 0 when the first byte begins none (overlong forms and surrogates included).
std::size_t DecodeOne(std::string_view Bytes, char32_t& Code);

// Whether a name shown as it is could read as another: a format character (Cf), which reorders,
// hides or joins what is around it, or shows nothing itself.
bool IsFormatControl(char32_t Code);
