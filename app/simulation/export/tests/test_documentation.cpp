// The model documentation and the construction list of a room with a window, and of the
// example office.
#include <gtest/gtest.h>

#include <sstream>

#include "documentation.h"
#include "example.h"

namespace {

// Splits the text into lines, and each line into tab-separated cells. An empty line gives a row
// with no cells.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    rows.emplace_back();
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) rows.back().push_back(cell);
  }
  return rows;
}

TEST(Documentation, TheConstructionListPutsWindowsBeforeTheirWall) {
  exptest::WindowRoom room;
  room.model.Name("/projects/house.zan");
  ThermalZone* zone = room.w.project.zones[0];
  zone->Id("Z1");
  room.w.window->Id("W-1");
  room.w.window->UValue(1.2);
  // Row 0 is the header. Each following row is a face or an opening of the room.
  const auto rows = Rows(vexo::ConstructionList(&room.model));
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Belong to", "Const name", "Building Element", "Gross area", "U value",
                                               "Orient", "Slope", "Neighbour", "Glass Area"}));
  // Every face of the room, and the window just before the wall that holds it.
  std::size_t window = 0, wall = 0;
  // Every row must belong to the room's one zone.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], "Z1");
    if (rows[i][1] == "W-1") window = i;
    if (rows[i][1] == room.w.wall->RepresentsEnclElem()->Id()) wall = i;
  }
  ASSERT_GT(window, 0u);
  // The window row sits directly above the row of the wall that holds it.
  EXPECT_EQ(wall, window + 1);
  // The header, the room's six faces and its one window.
  EXPECT_EQ(rows.size(), 1u + 6 + 1);
  const auto& w = rows[window];
  EXPECT_EQ(w[2], "Double glazing");
  // 2 × 1.2 m = 2.4 m².
  EXPECT_EQ(w[3], "2.4");
  EXPECT_EQ(w[4], "1.2");
  EXPECT_EQ(w[5], "180") << "the wall at y = 0 faces south";
  EXPECT_EQ(w[6], "90");
  EXPECT_EQ(w[7], "Outdoors");
  // 5 × 3 = 15 m², less the window's 2.4, gives 12.6.
  EXPECT_EQ(rows[wall][3], "12.6") << "5 x 3 m less the window";
  EXPECT_EQ(rows[wall][2], "Brick wall");
}

TEST(Documentation, TheReportEscapesEveryNameOfTheModel) {
  exptest::WindowRoom room;
  // The name contains markup that must reach the report only as escaped text.
  room.model.Name("/projects/<i>house.zan");
  room.w.project.zones[0]->Id("Zone <script>alert(1)</script>");
  room.w.project.building->Id("B & \"Co\"");
  // The time text is printed as given, right-aligned.
  const std::string html = vexo::ModelDocumentation(&room.model, "7.03.2024 14.05");
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  EXPECT_NE(html.find("<TITLE>/projects/&lt;i&gt;house.zan</TITLE>"), std::string::npos);
  // The heading shows the file name without its folder and extension, still escaped.
  EXPECT_NE(html.find("<P><B>&lt;i&gt;house</B></TD>"), std::string::npos) << "the title after the folder";
  EXPECT_NE(html.find("<P ALIGN=RIGHT>7.03.2024 14.05</P>"), std::string::npos);
  EXPECT_NE(html.find("<TD><B>B &amp; &quot;Co&quot;</B></TD>"), std::string::npos);
  EXPECT_NE(html.find("<TD><B>Zone &lt;script&gt;alert(1)&lt;/script&gt;</B></TD>"), std::string::npos);
  // The room's window, one record of its element and orientation.
  EXPECT_NE(html.find("<TR>\n<TD VALIGN=TOP>Windoors</TD>\n<TD ALIGN=RIGHT COLSPAN=1>Double glazing</TD>\n"
                      "<TD ALIGN=RIGHT COLSPAN=1>180</TD>"),
            std::string::npos);
  EXPECT_NE(html.find("Net - Gross Floor Area, m\xb2"), std::string::npos) << "written in Windows-1252";
  // The report ends with the closing body and html tags and a final newline.
  EXPECT_EQ(html.substr(html.size() - 16), "</BODY>\n</HTML>\n");
}

TEST(Documentation, TheExampleOfficeHasATableForEveryZone) {
  exptest::Example ex("documentation");
  ASSERT_TRUE(ex.imported);
  const std::string html = vexo::ModelDocumentation(&ex.model, "1.01.2025 00.00");
  Building* b = ex.model.CurBuilding();
  ASSERT_TRUE(b);
  int zones = 0;
  for (STEPlist* l = b->HasThermalZones()->First(); l; l = l->next) {
    ++zones;
    // Each zone's name appears escaped in a bold cell.
    EXPECT_NE(html.find(std::string("<TD><B>") + vexo::XmlEscape(l->value.inst->Id()) + "</B></TD>"), std::string::npos);
  }
  std::size_t tables = 0;
  // Counts each six-column table.
  for (std::size_t at = html.find("<TABLE COLS=6"); at != std::string::npos; at = html.find("<TABLE COLS=6", at + 1)) ++tables;
  // One table per zone, plus one more.
  EXPECT_EQ(tables, 1u + zones);
  EXPECT_NE(html.find("<TD VALIGN=TOP>Constructions</TD>"), std::string::npos);
  EXPECT_GT(Rows(vexo::ConstructionList(&ex.model)).size(), 20u);
}

}  // namespace
