// The frame every top-level window of the Windows desktop program is built on: its window
// class, the window procedure that hands each message to the object that made the window,
// the window's DPI, its font, its controls and its modal loop. A window derives from it and
// answers WindowMessage; the frame keeps the object and the window tied until one goes.
#pragma once

#include "platform/windows/winapi.h"

#include <exception>
#include <string>

namespace tidro::win32 {

class TWin32Window {
 public:
  TWin32Window(const TWin32Window&) = delete;
  TWin32Window& operator=(const TWin32Window&) = delete;

  // The window, or nullptr once it has been destroyed.
  HWND Handle() const { return Handle_; }

 protected:
  TWin32Window() = default;
  // Destroys a window that is still there without handing it any more messages: the object
  // that would answer them is gone by now.
  virtual ~TWin32Window();

  // Registers the window class (registering it again fails harmlessly) and creates the window
  // owned by Owner at the default position, Width x Height design pixels scaled to its DPI.
  // Throws std::runtime_error(Failure) when the system makes no window.
  void CreateForm(const wchar_t* ClassName, DWORD ExStyle, const std::wstring& Caption, DWORD Style,
                  int Width, int Height, HWND Owner, const char* Failure, HICON Icon = nullptr);
  // Design pixels (96 per inch) in the window's own pixels.
  int Px(int Pixels) const;
  // The program's face (Tahoma) Pixels design pixels high; the caller deletes it.
  HFONT MakeFont(int Pixels, int Weight = FW_NORMAL) const;
  // A visible child control with the form's font; its place is set by the form's layout.
  HWND AddControl(DWORD ExStyle, const wchar_t* Class, const std::wstring& Text, DWORD Style,
                  int Id);
  // The same at a fixed place: X, Y, Width and Height in design pixels of the client area.
  HWND AddControl(DWORD ExStyle, const wchar_t* Class, const std::wstring& Text, DWORD Style,
                  int Id, int X, int Y, int Width, int Height);
  // Sizes the window so that its client area, not its frame, is Width x Height design pixels:
  // for a dialog whose controls stand at fixed places.
  void SetClientSize(int Width, int Height);
  // The smallest size the user can give the window, in design pixels.
  void SetMinTrackSize(int Width, int Height) {
    MinWidth_ = Width;
    MinHeight_ = Height;
  }
  // Shows the window modally with Focus focused until Done_ is set or the window goes.
  void RunModal(HWND Focus);

  // The form's answer to one of its messages (DefWindowProc for those it leaves alone).
  virtual LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) = 0;
  // An exception that left WindowMessage; by default it goes on to the caller.
  virtual LRESULT MessageFailed(const std::exception& Error);

  HWND Handle_ = nullptr;
  HWND Owner_ = nullptr;
  HFONT Font_ = nullptr;  // the controls' font, made by CreateForm and deleted with the form
  UINT Dpi_ = 96;
  bool Done_ = false;  // ends RunModal

 private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);

  int MinWidth_ = 0, MinHeight_ = 0;
};

}  // namespace tidro::win32
