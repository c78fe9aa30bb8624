// A call made as a 32-bit caller-cleans host makes it, words pushed last first, that measures what
// the called function did to the stack: a function that keeps the convention removes nothing.
#pragma once

#include <cstdint>
#include <initializer_list>

struct StackCall {
  std::uint32_t result;       // what the function left in EAX
  std::uint32_t removedBytes; // argument bytes the function took off the stack itself
};

using AnyFunction = void (*)();

StackCall callWithStackWords(AnyFunction function, std::initializer_list<std::uint32_t> words);
