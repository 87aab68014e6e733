// SPDX-License-Identifier: MIT
#pragma once
// What a screen reader sees of the browsing controls: a drop-down list named for what it
// chooses, and the directory list as the tree it draws.
class QComboBox;
class QString;
class TDirectoryListBox;

// Gives every drop-down list its interface; a list with an accessible name is called by it,
// where Qt would call it by the entry it shows. Installed once, by the first list made.
void InstallComboBoxAccessible();
// Names the list and its drop-down for assistive tools.
void SetAccessibleName(QComboBox* Box, const QString& Name);
// Gives the directory list its tree; installed once, by the first list made.
void InstallDirectoryTreeAccessible();
