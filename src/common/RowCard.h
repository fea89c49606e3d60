#pragma once

namespace platform {
class TableViewCell;
}

// The look of a row in the portal's lists: a white card ("table_bg_w.png", its rounded top and its shadow
// kept unstretched) standing on the list's grey, and no highlight when the row is tapped.
namespace rowcard {

void apply(platform::TableViewCell* cell);

} // namespace rowcard
