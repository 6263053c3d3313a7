#pragma once
// The pictures built into the program as bitmap resources: the left panel of the wizard, the
// background, and the four check pictures of the component tree.
#include <string_view>

namespace forms {
class TComponent;
class TImageList;
}  // namespace forms

namespace niv {

inline constexpr const char* kLeftLogo = "LEFTLOGO";      // 157 x 260, the wizard's left panel
inline constexpr const char* kBackground = "BACKGROUND";  // stretched over the background
// The component tree's pictures 0..3: checked, partly checked (grey), unchecked, grey empty.
inline constexpr const char* kTreePictures[4] = {"TREECHECKED", "TREEPARTIAL", "TREEUNCHECKED",
                                                 "TREEGREY"};

// Loads the program's bitmap resource into the picture of the image component of that name
// owned by owner. Any failure (no such component, not an image, no such resource) is silently
// ignored, so a test checks that every picture loads.
void LoadBitmapResource(forms::TComponent& owner, std::string_view component,
                        std::string_view resource);
// The four check pictures, in their order; one that does not load stays empty, silently.
void LoadTreePictures(forms::TImageList& list);

}  // namespace niv
