#pragma once
#include <Bind/Life.h>

#include <functional>
#include <unordered_map>
#include <vector>

#include "mrl/Delegate.h"
#include "mrl/Hash.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "vlm/Input/MouseButtons.h"
#include "vlm/Xml/Element.h"

namespace tvk {

class GraphicsManager;
class RenderStateStack;

// The mouse state of an element: normal, pressed, under the pointer; a
// container is kNoMouseState and drawn in every pass.
enum UIMouseState : mrl::Int32 { kNoMouseState = -1, kMouseNormal = 0, kMousePressed = 1, kMouseOver = 2 };

// A node of the UI tree. It owns its children by name, orders them by layer,
// draws itself and its subtree over a stack of render states, answers the
// UI manager's five mouse hit tests and raises the element's mouse events.
// Concrete classes fill in the drawing, layout and hit-test slots.
//
// Removing an element while the UI manager dispatches a mouse event (a click
// command that removes the clicked panel) takes it out of the tree at once;
// the manager deletes it when the outermost handler returns, so the event
// lists being fired stay valid memory. Script instances of a deleted element
// refuse further use (bind::Tracked).
class UIElement : public bind::Tracked {
 public:
  // Run in a pass over every element right after an element in the over
  // state has drawn itself, before whatever is drawn over it (its children
  // when it draws before them, its higher siblings): the UI manager adds the
  // hover glow there, so the glow lies under the element's label.
  using OverDrawnHook = std::function<void(GraphicsManager&)>;

  UIElement();
  virtual ~UIElement();
  UIElement(const UIElement&) = delete;
  UIElement& operator=(const UIElement&) = delete;

  // Called after creation and after loading.
  virtual void Initialise() = 0;
  // The element's class name, as the factory knows it; for messages.
  virtual const char* GetTypeName() const = 0;

  // Drawing slots, in the order Render calls them. graphics may be null (no
  // GL): the drawing classes then draw nothing. width and height are the
  // size the parent hands down; ApplyTransform may change them for the
  // children.
  virtual void ApplyTransform(GraphicsManager* graphics, float& width, float& height, float yScale,
                              RenderStateStack& stack);
  virtual void PushLayout(float& width, float& height, float yScale, RenderStateStack& stack);
  virtual void Draw(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack) = 0;
  virtual void PopState(float& width, float& height, float yScale, RenderStateStack& stack);
  virtual void PostDraw(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack);

  // The element's own members as typed member elements of node.
  virtual void Serialise(vlm::xml::Element& node) const = 0;
  virtual void Deserialise(const vlm::xml::Element& node) = 0;

  // The element's own hit tests, in window pixels (y downwards).
  virtual bool HitTestOver(int x, int y, int dx, int dy);
  virtual bool HitTestDrag(int x, int y, int dx, int dy);
  virtual bool HitTestClick(int x, int y, int button);
  virtual bool HitTestDblClick(int x, int y, int button);
  virtual bool HitTestRelease(int x, int y, int button);

  // Draws the element and its subtree. filter is -1 for all elements, or a
  // mouse state: then only elements in that state (and containers) draw,
  // though every layout still runs. overDrawn, when given, runs in a pass
  // over all elements (with GL) after each element in the over state draws.
  void Render(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack,
              int stateFilter, const OverDrawnHook* overDrawn = nullptr);

  // The five traversals of the subtree: the element hit, or null.
  UIElement* FindOver(int x, int y, int dx, int dy);
  UIElement* FindDrag(int x, int y, int dx, int dy);
  UIElement* FindClick(int x, int y, int button);
  UIElement* FindDblClick(int x, int y, int button);
  UIElement* FindRelease(int x, int y, int button);

  // The child of that name, made by the type's creator when there is none
  // (an existing child is returned whatever its type, with a warning).
  // Null, logged, for an unregistered type.
  UIElement* CreateElement(const mrl::Hash& type, const char* name);
  // CreateElement, then InitialiseTree on what came back.
  UIElement* AddElement(const mrl::Hash& type, const char* name);
  // Initialise on this element, then on each child's subtree.
  void InitialiseTree();
  // Reads the members, then every child element of a registered type that
  // has a name, recursively. The XML layer's and the elements' exceptions
  // pass through to the caller.
  void Load(const vlm::xml::Element& node);
  // A direct child by name; null when there is none.
  UIElement* FindElement(const char* name) const;
  // Deletes a direct child (and its subtree); other elements are refused
  // with the same line as a missing name.
  void RemoveElementByName(const char* name);
  void RemoveElement(UIElement* child);

  // Whether the element is still part of a tree that no removal has cut
  // off: false once it or one of its ancestors was removed.
  bool IsInTree() const;
  UIElement* GetParent() const { return mParent; }
  const mrl::Hash* GetName() const { return mName; }
  size_t GetChildCount() const { return mChildren.size(); }
  const std::vector<UIElement*>& GetDrawList() const { return mDrawList; }

  bool mShow = true;
  bool mClickable = true;
  // True draws the element after (over) its children and tests it before
  // them; false the other way round.
  bool mDrawBeforeChildren = true;
  bool mClickOnDblClick = false;
  mrl::Int32 mLayer = 0;

  DelegateList<vlm::Mouse::Button> OnClick;
  DelegateList<vlm::Mouse::Button> OnDblClick;
  DelegateList<vlm::Mouse::Button> OnRelease;
  DelegateList<> OnOver;
  DelegateList<> OnOut;

  // The frame of the parent as of the element's last Render.
  mrl::Matrix4 mLastParentMatrix;
  mrl::Int32 mState = kMouseNormal;

 protected:
  // Calls visit(name, member) for the UIElement members in file order; one
  // list serves writing and reading (self is const or not).
  template <class Self, class Visit>
  static void ListElementMembers(Self& self, Visit& visit) {
    visit("Show", self.mShow);
    visit("Clickable", self.mClickable);
    visit("DrawBeforeChildren", self.mDrawBeforeChildren);
    visit("ClickOnDblClick", self.mClickOnDblClick);
    visit("Layer", self.mLayer);
  }

 private:
  template <typename... Args>
  UIElement* Find(bool (UIElement::*test)(Args...), Args... args);
  void DrawOwn(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack,
               int stateFilter, const OverDrawnHook* overDrawn);
  void SortDrawList();
  // Takes the child out of the map and the draw list; it no longer has a
  // parent or a name.
  void Detach(UIElement* child);

  const mrl::Hash* mName = nullptr;
  UIElement* mParent = nullptr;
  // Set when a removal cut the element off while its deletion waits.
  bool mRemoved = false;
  std::unordered_map<mrl::Hash, UIElement*> mChildren;
  std::vector<UIElement*> mDrawList;
};

}  // namespace tvk
