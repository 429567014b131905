// Start here for the window's behaviour: the handlers of Form1's five
// notifications. No toolkit: the GTK window and the tests supply the controls.
#pragma once

#include "walk/controls.h"
#include "walk/platform.h"
#include "walk/walk_step.h"

#include <string_view>

namespace wendaro {

struct Form1Controls {
    TextBox& Text1;
    TextBox& Text2;
    TextBox& Text3;
    ListBox& List1;
    ListBox& List2;
    Label& Label1;
};

// The handlers catch nothing: a failure ends the handler and goes back to
// whatever raised the notification.
class Form1 {
public:
    // Connects List1's click and Text3's change to their handlers.
    Form1(Form1Controls controls, WalkPlatform platform);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    void Form_Load();
    void Play_Click();
    void List1_Click();
    // The click on an entry that the list no longer holds where it was
    // clicked by the time the click runs: the same, with the entry's text
    // as the list held it then.
    void List1_Click(const SharedText& clicked);
    void Text3_Change();
    void WebBrowser1_DocumentComplete(std::string_view URL);

private:
    void show_loading_clicked();

    Form1Controls m_controls;
    Browser& m_browser;
    WalkStep m_walk;
};

} // namespace wendaro
