// The measured call, in assembly, since no compiled call lets us see the stack pointer between
// the return and the caller's own clean-up.
#include "tests/wine/stack_call.h"

#include <vector>

static_assert(sizeof(void *) == 4, "the caller-cleans convention is a 32-bit matter");

namespace {

// Copies the words onto a 16-byte aligned stack, calls, and answers the stack pointer after the
// return minus the one at the call. The stack pointer is put back from EDI, a register every
// convention preserves, so a function that removes bytes cannot unbalance this frame. Arguments:
// the function, the words, their count, where to store the function's result.
__attribute__((naked)) std::uint32_t callMeasuringStack(AnyFunction, const std::uint32_t *,
                                                        std::uint32_t, std::uint32_t *) {
  __asm__(R"(
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %edi
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    movl 12(%ebp), %esi
    xorl %edx, %edx
  1:
    cmpl %ecx, %edx
    jae 2f
    movl (%esi,%edx,4), %eax
    movl %eax, (%esp,%edx,4)
    incl %edx
    jmp 1b
  2:
    movl %esp, %ebx
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %ebx, %eax
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
  )");
}

} // namespace

StackCall callWithStackWords(AnyFunction function, std::initializer_list<std::uint32_t> words) {
  const std::vector<std::uint32_t> copy(words);
  StackCall call{};
  call.removedBytes = callMeasuringStack(function, copy.data(),
                                         static_cast<std::uint32_t>(copy.size()), &call.result);
  return call;
}
