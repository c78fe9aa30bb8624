// The referee for our in-memory edit control: a real Scintilla engine behind a window of the
// stand-in, so that the module and the tests reach it through the same messages as any host's
// edit control. Needs a QApplication (the conformance tests' main makes one).
#pragma once

#include "interface/platform.h"

#include <memory>
#include <string>
#include <string_view>

class QsciScintillaBase;

class EngineEditControl {
public:
  // A fresh engine in UTF-8 mode, behind a new window of the stand-in.
  EngineEditControl();
  ~EngineEditControl();
  EngineEditControl(const EngineEditControl &) = delete;
  EngineEditControl &operator=(const EngineEditControl &) = delete;

  HWND window() const { return window_; }

  // Answers one edit-control message. The text-range record is translated between ours and the
  // engine's own; a range the engine cannot take throws std::invalid_argument (see the .cpp).
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // Loads the document, zero bytes included, without an undo step and forgets the undo history;
  // caret, anchor and target go to 0, as MemoryEditControl::setText does.
  void setText(std::string_view text);
  std::string text() const;

private:
  std::unique_ptr<QsciScintillaBase> engine_;
  HWND window_ = nullptr;
};
