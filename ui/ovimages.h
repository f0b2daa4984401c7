// ovimages: the main window's image list imgMain: the object kind icons
// and the action images, from the icon theme the set-up installs, so the
// program looks the same on every desktop.
#pragma once

#include <QIcon>

#include <vector>

class TovImageList {
 public:
  TovImageList();
  int Count() const { return static_cast<int>(icons_.size()); }
  // The image at the index; a blank image of the list's size for an index
  // without a picture, for one whose file is missing and for -1.
  QIcon Icon(int index) const;
  // True when the index shows a picture of the theme.
  bool HasPicture(int index) const;

 private:
  std::vector<QIcon> icons_;
  std::vector<bool> pictures_;
  QIcon blank_;
};

// The one image list of the program.
const TovImageList& imgMain();

// No picture: the list's blank image.
inline constexpr int kImageNone = -1;
// The printer, on every window that prints.
inline constexpr int kImagePrint = 98;
// The images of the actions many windows share.
inline constexpr int kImageSave = 18;
inline constexpr int kImageCopy = 21;
inline constexpr int kImageExec = 28;
inline constexpr int kImageOutput = 36;
inline constexpr int kImageExit = 42;
// The arrows that move items between two lists.
inline constexpr int kImageMoveAllIn = 31;
inline constexpr int kImageMoveIn = 32;
inline constexpr int kImageMoveOut = 33;
inline constexpr int kImageMoveAllOut = 34;
