#pragma once
// The program's exception classes. Header-only and free of Qt so that every
// layer, the settings store included, can raise and catch them.

#include <stdexcept>
#include <string>
#include <utility>

class RuntimeException : public std::exception {
public:
    RuntimeException() = default;
    explicit RuntimeException(std::string message, int errorNumber = 0)
        : Message(std::move(message)), ErrorNumber(errorNumber) {}

    const char* what() const noexcept override { return Message.c_str(); }

    // UTF-8 text of the failure, as shown to the user.
    std::string Message;
    int ErrorNumber = 0;

    // What the report tells the user around Message, each filled in on the way out by the code
    // that knows it and empty until then: what failed, in the user's words ("Ombrel could not
    // read a script"); the file concerned; what happens next.
    std::string Heading;
    std::string File;
    std::string Consequence;
};

class IOException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

class JSONException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

class NilObjectException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};
