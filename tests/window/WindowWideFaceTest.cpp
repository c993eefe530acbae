// The settings window in a message face much wider than the one its layout
// was made with: every label, button and list item can be read whole. The
// face is the session's (see WideMessageFont.h), so this program runs in a
// rig of its own.
#include "WindowFixture.h"

#include "TextsFit.h"
#include "WideMessageFont.h"

#include <algorithm>

namespace {

TEST_F(WindowTest, InAMuchWiderFaceEveryTextCanBeReadWhole) {
    TWideMessageFont wide;
    ASSERT_TRUE(wide.Active());
    WriteSettings(std::nullopt);
    CreateAndStart();
    // The texts themselves are kept exactly.
    EXPECT_EQ(TextOf(form->Label1.Handle()), "Audio Output Device: ");
    EXPECT_EQ(TextOf(form->Label2.Handle()), "Audio Format: ");
    const std::vector<std::string> formats = form->Edit2.Items();
    EXPECT_NE(std::find(formats.begin(), formats.end(), "1Chanel,22050Hz,16bits"), formats.end());
    // In this face the stored places would cut them.
    ASSERT_GT(texts_fit::WidthIn(form->Label1.Handle(), "Audio Output Device: "), Scaled(118));

    EXPECT_EQ(ExpectTextsFit(form->Handle()),
              4 + form->Edit1.ItemCount() + static_cast<int>(formats.size()));
    RECT client{};
    GetClientRect(form->Handle(), &client);
    EXPECT_GE(client.right, Scaled(516));
    EXPECT_EQ(client.bottom, Scaled(130));
}

} // namespace
