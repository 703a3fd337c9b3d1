// A result as the text a test compares: empty on success, otherwise the failure's message.
#pragma once

#include <string>

#include "base/error_or.h"

template <typename T>
std::string FailureOf(const ErrorOr<T> &result) {
    return result.is_error() ? result.error().message() : std::string();
}
