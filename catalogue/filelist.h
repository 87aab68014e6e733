#pragma once
// The hidden file list: the names of a directory's regular files that match a mask.
#include <string>
#include <vector>

// Mask: one or more patterns separated by ';', with '*' and '?', matched without regard to case.
bool MaskMatches(const std::string& Mask, const std::string& Name);

// The matching names (raw bytes, without directory) in case-insensitive alphabetical order.
// Directories, hidden files and what is not a regular file are left out. Raises EInOutError
// with the system's code and text when the directory cannot be read.
std::vector<std::string> ListFiles(const std::string& Directory, const std::string& Mask);

// The subdirectories of Directory (links to directories included, hidden ones left out), in
// the same order; the same error when it cannot be read.
std::vector<std::string> ListSubdirectories(const std::string& Directory);
