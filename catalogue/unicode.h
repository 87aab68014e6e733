// SPDX-License-Identifier: MIT
#pragma once
// The Unicode data of the file-list order and the masks, as the window's Qt has it: the tables
// are written from that Qt when the program is built, so both programs order and match names
// alike without this code needing Qt.
#include <string>
#include <string_view>

// The simple case folding of one character, one character to one, as a mask compares.
char32_t SimpleCaseFolded(char32_t C);

// The case folding of a whole text (QString::toCaseFolded): the simple folding, except where
// Qt folds a character to several (Qt 6.4 folds none so: sharp s, dotted capital I and the
// ff ligature stay as they are).
std::u16string CaseFolded(std::u16string_view Text);

// The canonical decomposition (NFD): every character fully decomposed, Hangul syllables into
// their jamo, each run of combining characters put in the order of their combining classes.
std::u32string CanonicalDecomposition(std::u32string_view Text);

// The canonical combining class, 0 for a character that combines with nothing before it.
int CombiningClass(char32_t C);

// A non-spacing mark (Mn) of the Basic Multilingual Plane. The window's order tells marks by
// UTF-16 unit, so one beyond U+FFFF, whose units are surrogates, counts as none.
bool IsNonSpacingMark(char32_t C);

// The first level of the file-list order of a name as shown: its canonical decomposition
// without the non-spacing marks, case-folded. So an accented letter sorts beside its bare one.
std::u16string AccentlessFolded(std::u16string_view Shown);
