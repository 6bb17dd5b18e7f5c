/*
 * Reduces a stream of colours to a palette of limited size. AddColour walks a tree that branches
 * on one bit each of red, green and blue per level and adds the colour to a leaf's sums; while
 * there are too many leaves, Reduce folds a deep node's children into it. Palette averages and
 * numbers the leaves, and IndexOf follows the same path to find a colour's number. Colours should
 * all be added before indexes are used, since a later AddColour can merge leaves and shift the
 * numbering.
 */
#include "imagekit/octree_quantizer.h"

#include <algorithm>

#include "image_access.h"

namespace imagekit {

struct OctreeQuantizer::Node {
  std::unique_ptr<Node> children[8];
  bool leaf = false;
  std::uint64_t pixels = 0;
  std::uint64_t red = 0, green = 0, blue = 0;
  int index = 0;
};

namespace {

// Example: 200, 100, 50 has top bits 1, 0, 0, so slot 4 at level 0; the next bits 1, 1, 0 give
// slot 6.
int ChildSlot(Rgb c, int level) {
  const int shift = 7 - level;
  return ((c.red >> shift) & 1) << 2 | ((c.green >> shift) & 1) << 1 | ((c.blue >> shift) & 1);
}

}  // namespace

OctreeQuantizer::OctreeQuantizer(int maxColours, int colourBits)
    : root_(std::make_unique<Node>()),
      reducible_(static_cast<std::size_t>(std::clamp(colourBits, 1, 8))),
      maxColours_(std::max(1, maxColours)),
      depth_(std::clamp(colourBits, 1, 8)) {}

OctreeQuantizer::~OctreeQuantizer() = default;

void OctreeQuantizer::AddColour(Rgb c) {
  indexed_ = false;
  Node* node = root_.get();
  for (int level = 0; !node->leaf; ++level) {
    if (level == depth_) {
      node->leaf = true;
      ++leaves_;
      break;
    }
    std::unique_ptr<Node>& child = node->children[ChildSlot(c, level)];
    if (!child) {
      child = std::make_unique<Node>();
      // Nodes at level depth_ become leaves, so only shallower ones are listed for merging. The
      // root is not listed; Reduce takes it when the lists are empty.
      if (level + 1 < depth_) reducible_[static_cast<std::size_t>(level) + 1].push_back(child.get());
    }
    node = child.get();
  }
  node->pixels += 1;
  node->red += c.red;
  node->green += c.green;
  node->blue += c.blue;
  while (leaves_ > maxColours_) Reduce();
}

// Merges the children of the most recently made node at the deepest level
// that still has one: its leaves become one leaf.
void OctreeQuantizer::Reduce() {
  std::size_t level = reducible_.size();
  while (level > 0 && reducible_[level - 1].empty()) --level;
  if (level == 0) {  // only the root is left to merge
    if (root_->leaf) return;
    level = 0;
  }
  Node* node = level == 0 ? root_.get() : reducible_[level - 1].back();
  if (level > 0) reducible_[level - 1].pop_back();
  int merged = 0;
  for (auto& child : node->children) {
    if (!child) continue;
    // Deeper levels are empty of reducible nodes, so every child is a leaf.
    node->pixels += child->pixels;
    node->red += child->red;
    node->green += child->green;
    node->blue += child->blue;
    child.reset();
    ++merged;
  }
  node->leaf = true;
  // Folding a single child leaves the count unchanged, which is why AddColour calls this in a
  // loop.
  leaves_ = leaves_ - merged + 1;
}

int OctreeQuantizer::ColourCount() const { return leaves_; }

std::vector<Rgb> OctreeQuantizer::Palette() const {
  std::vector<Rgb> palette;
  std::vector<Node*> stack{root_.get()};
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    if (node->leaf) {
      node->index = static_cast<int>(palette.size());
      // Rounded mean: a red sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
      const std::uint64_t n = std::max<std::uint64_t>(1, node->pixels);
      palette.push_back(Rgb::Of(static_cast<std::uint8_t>((node->red + n / 2) / n), static_cast<std::uint8_t>((node->green + n / 2) / n),
                                static_cast<std::uint8_t>((node->blue + n / 2) / n)));
      continue;
    }
    for (int i = 7; i >= 0; --i)
      if (node->children[i]) stack.push_back(node->children[i].get());
  }
  indexed_ = true;
  return palette;
}

int OctreeQuantizer::IndexOf(Rgb c) const {
  if (!indexed_) Palette();
  const Node* node = root_.get();
  for (int level = 0; node && !node->leaf; ++level) node = node->children[ChildSlot(c, level)].get();
  // A colour that was not added can run into a missing child and then gets entry 0.
  return node ? node->index : 0;
}

}  // namespace imagekit
