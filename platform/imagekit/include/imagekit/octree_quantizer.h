#pragma once
// The octree colour quantiser: builds a palette of at most maxColours
// colours for 24-bit pixels, merging the least significant tree nodes.

#include <cstdint>
#include <memory>
#include <vector>

#include "imagekit/image.h"

namespace imagekit {

class OctreeQuantizer {
 public:
  // colourBits (1..8) is the depth of the tree: colours that agree in their
  // top colourBits bits share a leaf.
  OctreeQuantizer(int maxColours, int colourBits);
  ~OctreeQuantizer();
  OctreeQuantizer(const OctreeQuantizer&) = delete;
  OctreeQuantizer& operator=(const OctreeQuantizer&) = delete;

  void AddColour(Rgb colour);
  int ColourCount() const;
  // The palette (average colour of each leaf) in index order.
  std::vector<Rgb> Palette() const;
  // The palette index for a colour that was added.
  int IndexOf(Rgb colour) const;

 private:
  struct Node;
  void Reduce();
  std::unique_ptr<Node> root_;
  std::vector<std::vector<Node*>> reducible_;
  int maxColours_;
  int depth_;
  int leaves_ = 0;
  mutable bool indexed_ = false;
};

}  // namespace imagekit
