#include "app/form1/form1.h"

#include "walk/status_texts.h"

#include <string>

namespace wendaro {

// m_browser is declared before m_walk, so it is bound from platform before platform is moved into
// m_walk.
Form1::Form1(Form1Controls controls, WalkPlatform platform)
    : m_controls(controls), m_browser(platform.WebBrowser1),
      m_walk({controls.Text1, controls.Text2, controls.List1, controls.List2, controls.Label1}, std::move(platform))
{
    m_controls.List1.connect([this] { List1_Click(); });
    m_controls.Text3.connect([this] { Text3_Change(); });
}

void Form1::Form_Load()
{
    m_browser.navigate("about:blank");
}

void Form1::Play_Click()
{
    m_browser.show();
    m_controls.Text3.set_text(m_controls.Text2.shared_text());
}

void Form1::List1_Click()
{
    show_loading_clicked();
    m_controls.Text3.set_text(m_controls.List1.entry_at(m_controls.List1.selected_index()));
}

void Form1::List1_Click(const SharedText& clicked)
{
    show_loading_clicked();
    m_controls.Text3.set_text(clicked);
}

void Form1::show_loading_clicked()
{
    m_controls.Label1.set_caption(status::loading_clicked);
    m_controls.Label1.show();
}

void Form1::Text3_Change()
{
    m_controls.Label1.show();
    m_controls.Label1.set_caption(status::loading_yours);
    const SharedText address = m_controls.Text3.shared_text();
    m_browser.navigate(*address);
}

void Form1::WebBrowser1_DocumentComplete(std::string_view URL)
{
    m_walk.WebBrowser1_DocumentComplete(URL);
}

} // namespace wendaro
