// SPDX-License-Identifier: MIT
#pragma once
// The program's error classes: every error it raises derives from Exception, which carries
// the message that the top-level report shows (with a full stop appended).
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Message) : std::runtime_error(Message) {}
    std::string Message() const { return what(); }
};

// An operating-system input/output failure; ErrorCode is the system's error number (errno).
class EInOutError : public Exception {
public:
    EInOutError(int Code, const std::string& Message) : Exception(Message), ErrorCode(Code) {}
    int ErrorCode;
};

// A file that a transfer cannot open: "Cannot open file %s".
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
