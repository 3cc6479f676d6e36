// The frame of the Win32 windows: the window and its object stay tied until one goes, and an
// error of a message's handling reaches the form's own answer.
#include <gtest/gtest.h>

#include "platform/windows/winapi.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "win32/win32window.h"

namespace tidro::test {
namespace {

constexpr UINT kThrow = WM_APP + 1, kEcho = WM_APP + 2;

// A form that records what reaches it.
class TProbeForm : public win32::TWin32Window {
 public:
  explicit TProbeForm(std::vector<UINT>& Seen) : Seen_(Seen) {
    CreateForm(L"TProbeForm", 0, L"Probe", WS_OVERLAPPEDWINDOW, 200, 100, nullptr,
               "The probe cannot be created.");
    SetMinTrackSize(150, 80);
  }
  HWND Button() const { return Button_; }
  int Scaled(int Pixels) const { return Px(Pixels); }
  void AddButton() { Button_ = AddControl(0, L"BUTTON", L"&Probe", BS_PUSHBUTTON, 7); }
  void AddPlacedButton() {
    Button_ = AddControl(0, L"BUTTON", L"&Placed", BS_PUSHBUTTON, 8, 12, 30, 80, 25);
  }
  void FitClient(int Width, int Height) { SetClientSize(Width, Height); }

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override {
    if (Message == kThrow) throw std::runtime_error("probe failed");
    if (Message == kEcho) return LRESULT(W) * 2;
    if (Message == WM_DESTROY || Message == WM_CLOSE) Seen_.push_back(Message);
    return DefWindowProcW(Handle_, Message, W, L);
  }
  LRESULT MessageFailed(const std::exception& Error) override {
    Failure = Error.what();
    return 42;
  }

 public:
  std::string Failure;

 private:
  std::vector<UINT>& Seen_;
  HWND Button_ = nullptr;
};

TEST(TWin32WindowTest, MessagesReachTheFormThatMadeTheWindow) {
  std::vector<UINT> seen;
  TProbeForm form(seen);
  ASSERT_NE(form.Handle(), nullptr);
  EXPECT_EQ(SendMessageW(form.Handle(), kEcho, 21, 0), 42);
  // The window's size is the design size in the window's own pixels.
  RECT r{};
  GetWindowRect(form.Handle(), &r);
  EXPECT_EQ(r.right - r.left, form.Scaled(200));
  EXPECT_EQ(r.bottom - r.top, form.Scaled(100));
  // The user cannot make it smaller than its smallest size.
  MINMAXINFO limits{};
  SendMessageW(form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, form.Scaled(150));
  EXPECT_EQ(limits.ptMinTrackSize.y, form.Scaled(80));
  // A control gets the form as its parent, its identifier and the form's font.
  form.AddButton();
  EXPECT_EQ(GetParent(form.Button()), form.Handle());
  EXPECT_EQ(GetDlgCtrlID(form.Button()), 7);
  EXPECT_NE(SendMessageW(form.Button(), WM_GETFONT, 0, 0), 0);
}

TEST(TWin32WindowTest, AFixedDialogGetsItsClientAreaAndControlsAtTheirDesignPlaces) {
  std::vector<UINT> seen;
  TProbeForm form(seen);
  form.FitClient(300, 130);
  // The client area, not the frame, has the design size: the frame is added around it.
  RECT client{}, frame{};
  GetClientRect(form.Handle(), &client);
  GetWindowRect(form.Handle(), &frame);
  EXPECT_EQ(client.right, form.Scaled(300));
  EXPECT_EQ(client.bottom, form.Scaled(130));
  EXPECT_GT(frame.right - frame.left, client.right);
  EXPECT_GT(frame.bottom - frame.top, client.bottom);
  // A placed control stands at its design place in the client area, with the form's font.
  form.AddPlacedButton();
  RECT placed{};
  GetWindowRect(form.Button(), &placed);
  MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, form.Scaled(12));
  EXPECT_EQ(placed.top, form.Scaled(30));
  EXPECT_EQ(placed.right - placed.left, form.Scaled(80));
  EXPECT_EQ(placed.bottom - placed.top, form.Scaled(25));
  EXPECT_EQ(GetDlgCtrlID(form.Button()), 8);
  EXPECT_NE(SendMessageW(form.Button(), WM_GETFONT, 0, 0), 0);
}

TEST(TWin32WindowTest, AWindowClosedByTheSystemLeavesTheFormWithoutAHandle) {
  std::vector<UINT> seen;
  TProbeForm form(seen);
  const HWND window = form.Handle();
  DestroyWindow(window);
  EXPECT_EQ(form.Handle(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(seen, std::vector<UINT>{WM_DESTROY});
}

TEST(TWin32WindowTest, AFormDestroyedFirstTakesItsWindowWithoutHandlingMore) {
  std::vector<UINT> seen;
  HWND window = nullptr;
  {
    TProbeForm form(seen);
    window = form.Handle();
  }
  EXPECT_FALSE(IsWindow(window));
  // The form was gone when the window was destroyed: it heard nothing of it.
  EXPECT_TRUE(seen.empty());
}

TEST(TWin32WindowTest, AnErrorOfAMessageReachesTheFormsAnswer) {
  std::vector<UINT> seen;
  TProbeForm form(seen);
  EXPECT_EQ(SendMessageW(form.Handle(), kThrow, 0, 0), 42);
  EXPECT_EQ(form.Failure, "probe failed");
  // The window goes on answering.
  EXPECT_EQ(SendMessageW(form.Handle(), kEcho, 5, 0), 10);
}

}  // namespace
}  // namespace tidro::test
