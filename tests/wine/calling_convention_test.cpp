// What only 32-bit Windows can show: the exports keep the caller-cleans convention, and setInfo
// takes the host's 12-byte record by value, which is the same on the stack as three handles.
#include "tests/wine/stack_call.h"
#include "tests/wine/wine_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::uint32_t word(const void *pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

AnyFunction exported(HMODULE module, const char *name) {
  const AnyFunction function = exportAs<AnyFunction>(module, name);
  EXPECT_NE(function, nullptr) << name;
  return function;
}

__attribute__((noinline, cdecl)) int leavesItsArguments(int first, int second) {
  return first * 10 + second;
}

__attribute__((noinline, stdcall)) int removesItsArguments(int first, int second) {
  return first * 10 + second;
}

TEST(CallerCleans, TheMeasureSeesAFunctionThatRemovesItsArguments) {
  const StackCall kept =
      callWithStackWords(reinterpret_cast<AnyFunction>(&leavesItsArguments), {1, 2});
  EXPECT_EQ(kept.result, 12u) << "the first word is the first argument";
  EXPECT_EQ(kept.removedBytes, 0u);
  const StackCall removed =
      callWithStackWords(reinterpret_cast<AnyFunction>(&removesItsArguments), {1, 2});
  EXPECT_EQ(removed.result, 12u);
  EXPECT_EQ(removed.removedBytes, 8u);
}

TEST(CallerCleans, EveryExportLeavesItsArgumentsToTheCaller) {
  for (const char *prefix : {"", "_"}) {
    LoadedHost host;
    HMODULE module = host.library().module;
    const auto name = [&](const char *base) { return std::string(prefix) + base; };

    StackCall call = callWithStackWords(
        exported(module, name("setInfo").c_str()),
        {word(host.mainWindow()), word(host.primaryWindow()), word(host.secondaryWindow())});
    EXPECT_EQ(call.removedBytes, 0u) << name("setInfo");

    call = callWithStackWords(exported(module, name("getName").c_str()), {});
    EXPECT_EQ(call.removedBytes, 0u) << name("getName");
    EXPECT_STREQ(reinterpret_cast<const char *>(call.result), "Sort");

    std::int32_t count = 0;
    call = callWithStackWords(exported(module, name("getFuncsArray").c_str()), {word(&count)});
    EXPECT_EQ(call.removedBytes, 0u) << name("getFuncsArray");
    EXPECT_EQ(call.result, word(host.commandTable()));
    EXPECT_EQ(count, 6);

    call = callWithStackWords(exported(module, name("beNotified").c_str()), {0});
    EXPECT_EQ(call.removedBytes, 0u) << name("beNotified");
    EXPECT_TRUE(isSeparator(host.mainWindow(), 3)) << "the handles given through the stack";
  }
}

using ByValue = void(__cdecl *)(HostHandles);
using ThreeHandles = void(__cdecl *)(HWND, HWND, HWND);

struct SetInfoForm {
  const char *name;
  const char *exportName;
  void (*call)(AnyFunction function, const HostHandles &handles);
};

const SetInfoForm setInfoForms[] = {
    {"the record by value", "setInfo",
     [](AnyFunction f, const HostHandles &h) { reinterpret_cast<ByValue>(f)(h); }},
    {"the record by value, underscored name", "_setInfo",
     [](AnyFunction f, const HostHandles &h) { reinterpret_cast<ByValue>(f)(h); }},
    {"three handles", "setInfo",
     [](AnyFunction f, const HostHandles &h) {
       reinterpret_cast<ThreeHandles>(f)(h.hostWindow, h.primaryEditor, h.secondaryEditor);
     }},
    {"three handles, underscored name", "_setInfo",
     [](AnyFunction f, const HostHandles &h) {
       reinterpret_cast<ThreeHandles>(f)(h.hostWindow, h.primaryEditor, h.secondaryEditor);
     }},
    {"three stack words", "setInfo",
     [](AnyFunction f, const HostHandles &h) {
       callWithStackWords(f, {word(h.hostWindow), word(h.primaryEditor), word(h.secondaryEditor)});
     }},
};

// Each handle taken from a different place, so that behaviour shows where every one of them went:
// the main window is b's (it is asked for the view and owns the menu that changes), the primary
// editor is a's secondary window and the secondary editor is b's primary window.
TEST(SetInfo, TakesTheSameHandlesByValueAndAsThreeArguments) {
  for (const SetInfoForm &form : setInfoForms) {
    LoadedHost a;
    LoadedHost b; // the same module; its setInfo came last
    form.call(exported(a.library().module, form.exportName),
              {b.mainWindow(), a.secondaryWindow(), b.primaryWindow()});
    const EditView views[] = {a.primary(), a.secondary(), b.primary(), b.secondary()};

    for (std::int32_t view : {0, 1}) {
      b.setCurrentView(view);
      a.setCurrentView(1 - view); // answers the other way, should the module ask a
      for (const EditView &each : views) each.load("b\na\n");
      a.pick("Ascending");
      const HWND sorted = view == 0 ? a.secondaryWindow() : b.primaryWindow();
      for (const EditView &each : views)
        EXPECT_EQ(each.text(), each.window == sorted ? "a\nb\n" : "b\na\n")
            << form.name << ", view " << view;
    }

    a.pick("Use Case-sensitivity");
    EXPECT_TRUE(isChecked(b.mainWindow(), 2)) << form.name;
    EXPECT_FALSE(isChecked(a.mainWindow(), 2)) << form.name;
    a.notify();
    EXPECT_TRUE(isSeparator(b.mainWindow(), 3)) << form.name;
    EXPECT_FALSE(isSeparator(a.mainWindow(), 3)) << form.name;
  }
}

} // namespace
