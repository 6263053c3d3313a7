// The pictures built into the program: a picture that fails to load is silently left out when
// the program runs, so only this test notices.
#include <gtest/gtest.h>

#include "forms/Application.h"
#include "forms/ExtCtrls.h"
#include "forms/Graphics.h"
#include "ui/Pictures.h"

namespace niv {
namespace {

TEST(Pictures, EveryBuiltInPictureLoadsWithItsSize) {
  struct Case {
    const char* name;
    int width;
    int height;
  } cases[] = {{kLeftLogo, 157, 260},      {kBackground, 256, 192},    {kTreePictures[0], 16, 16},
               {kTreePictures[1], 16, 16}, {kTreePictures[2], 16, 16}, {kTreePictures[3], 16, 16}};
  for (const Case& c : cases) {
    forms::TBitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromResourceName(c.name)) << c.name;
    EXPECT_EQ(bitmap.Width(), c.width) << c.name;
    EXPECT_EQ(bitmap.Height(), c.height) << c.name;
  }
}

TEST(Pictures, TheTreePicturesAndAnImageByNameAreLoadedInPlace) {
  forms::TApplication app;
  forms::TComponent owner(nullptr);
  auto* list = owner.Make<forms::TImageList>("ImageList");
  LoadTreePictures(*list);
  ASSERT_EQ(list->Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(list->Image(i).Empty()) << i;
  auto* image = owner.Make<forms::TImage>("Image");
  LoadBitmapResource(owner, "Image", kLeftLogo);
  EXPECT_EQ(image->Picture.Width(), 157);
  // Failures change nothing and raise nothing.
  LoadBitmapResource(owner, "Image", "NOSUCHPICTURE");
  LoadBitmapResource(owner, "NoSuchImage", kLeftLogo);
  LoadBitmapResource(owner, "ImageList", kLeftLogo);
  EXPECT_EQ(image->Picture.Width(), 157);
}

}  // namespace
}  // namespace niv
