#include "ui/Pictures.h"

#include "forms/ExtCtrls.h"
#include "forms/Graphics.h"

namespace niv {

void LoadBitmapResource(forms::TComponent& owner, std::string_view component,
                        std::string_view resource) {
  try {
    if (auto* image = dynamic_cast<forms::TImage*>(owner.FindComponent(component)))
      image->Picture.LoadFromResourceName(resource);
  } catch (const plat::Exception&) {
    // The picture stays as it was.
  }
}

void LoadTreePictures(forms::TImageList& list) {
  for (const char* name : kTreePictures) {
    forms::TBitmap picture;
    try {
      picture.LoadFromResourceName(name);
    } catch (const plat::Exception&) {
      picture.Clear();  // an empty picture keeps the indexes of the others
    }
    list.Add(picture);
  }
}

}  // namespace niv
