#pragma once
// What the engine offers every part of itself: its message outlet with the optional log
// callback, the reader of plug-in registrations and the end of the wait cursor.
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "qorn5/api.h"

class STEPheader;

// Log callback of a host without windows: receives every engine text.
using Qorn5LogCallback = void (*)(const char* text);

QORN5_API void Qorn5SetLogCallback(Qorn5LogCallback callback);  // null clears it
QORN5_API bool HasLogCallback();
QORN5_API void CallLogCallback(const char* text);

// The window that receives engine messages (the application's main window); 0 without one.
QORN5_API void SetEngineMainWindow(plat::WindowHandle window);
QORN5_API plat::WindowHandle EngineMainWindow();
// Identifier of the registered message "VexoQorn5ShowModelItem".
QORN5_API unsigned ShowModelItemMessage();

// Log lines and set-up messages. With a log callback the callback gets the text, followed by
// ": " and the item's name when there is an item (an empty or null text calls nothing), and
// the result is 0; without one, nothing happens when
// there is no window; otherwise the text and the item go to the window as
// "VexoQorn5ShowModelItem" (wParam the text pointer, lParam the item) and the send result is
// returned. Texts beginning with '@' are log lines.
QORN5_API int ShowMessage(plat::WindowHandle window, const char* text, STEPheader* item = nullptr);
inline int ShowMessage(plat::WindowHandle window, const std::string& text, STEPheader* item = nullptr) {
  return ShowMessage(window, text.c_str(), item);
}
// A line that tells but reports no fault (a construction's layer listing, a warning): shown
// as ShowMessage shows it, and never the reason a stage failed.
QORN5_API int ShowNotice(plat::WindowHandle window, const char* text, STEPheader* item = nullptr);
inline int ShowNotice(plat::WindowHandle window, const std::string& text, STEPheader* item = nullptr) {
  return ShowNotice(window, text.c_str(), item);
}
// Errors and notices: the callback, else a message box on the window. Always false.
QORN5_API bool MessageBoxOrLog(plat::WindowHandle window, const char* text, unsigned type);

// The reason a stage of a run failed: the first message (log lines beginning with '@' or '#'
// and notices aside) that either outlet was given since the stage began, with its item named as the log
// callback names it. A stage begins with EngineStageBegins; the reason stays until the next.
QORN5_API void EngineStageBegins();
QORN5_API std::string EngineStageReason();

// "%s: %s." of a subject and a detail, as composed messages are written.
QORN5_API std::string ComposeMessage(std::string_view subject, std::string_view detail);

// Maximum length of a registration string (the terminator not counted).
inline constexpr std::size_t kRegistryStringMax = 511;
// String value under HKEY_CURRENT_USER\Software\Kelvara\ZanView\<section>; empty when the key
// or the value is missing or is not a string; at most 511 bytes.
QORN5_API std::string ReadRegistryString(std::string_view section, std::string_view name);
QORN5_API void ReadRegistryString(std::string& out, std::string_view section, std::string_view name);

// Ends the wait cursor the run began.
QORN5_API void EndAppWaitCursor();
