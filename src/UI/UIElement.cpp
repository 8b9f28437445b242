/*
 * Keeps each element's children in a map keyed by name hash, plus a draw list that is rebuilt from
 * the map on every Render. The draw list is sorted by descending layer: Render walks it backwards
 * so higher layers draw last, and the Find traversals walk it forwards so higher layers are tested
 * first. Render brackets each subtree in a copy of the render state, so transforms reach only that
 * subtree. Children are created through the factory registry. Removal detaches a child at once,
 * and the UI manager defers its deletion while it is dispatching a mouse event.
 */
#include "UI/UIElement.h"

#include <algorithm>

#include "UI/RenderStateStack.h"
#include "UI/UIElementFactoryRegistry.h"
#include "UI/UIManager.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace tvk {

UIElement::UIElement() = default;

UIElement::~UIElement() {
  // The manager is told first, so it never keeps a pointer to this element as its hovered element.
  if (UIManager* manager = mrl::Services::Get<UIManager>()) manager->ForgetElement(this);
  // A child is taken out before it goes, so its own removals never find
  // itself in this map.
  while (!mChildren.empty()) {
    UIElement* child = mChildren.begin()->second;
    mChildren.erase(mChildren.begin());
    child->mParent = nullptr;
    // mName pointed at the map key that was just erased.
    child->mName = nullptr;
    delete child;
  }
}

void UIElement::ApplyTransform(GraphicsManager*, float&, float&, float, RenderStateStack&) {}
void UIElement::PushLayout(float&, float&, float, RenderStateStack&) {}
void UIElement::PopState(float&, float&, float, RenderStateStack&) {}
void UIElement::PostDraw(GraphicsManager*, float&, float&, float, RenderStateStack&) {}

bool UIElement::HitTestOver(int, int, int, int) { return false; }
bool UIElement::HitTestDrag(int, int, int, int) { return false; }
bool UIElement::HitTestClick(int, int, int) { return false; }
bool UIElement::HitTestDblClick(int, int, int) { return false; }
bool UIElement::HitTestRelease(int, int, int) { return false; }

void UIElement::Render(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack,
                       int stateFilter, const OverDrawnHook* overDrawn) {
  if (!mShow) return;
  // The frame is recorded before this element's own transform is pushed.
  mLastParentMatrix = stack.Top().matrix;
  stack.PushCopy();
  // Copies are used, so a transform changes the size for this subtree only; siblings still receive
  // the parent's size.
  float w = width;
  float h = height;
  ApplyTransform(graphics, w, h, yScale, stack);
  if (!mDrawBeforeChildren) DrawOwn(graphics, w, h, yScale, stack, stateFilter, overDrawn);
  if (!mChildren.empty()) {
    SortDrawList();
    // Drawn from the lowest layer up, so higher layers land on top.
    for (auto child = mDrawList.rbegin(); child != mDrawList.rend(); ++child)
      (*child)->Render(graphics, w, h, yScale, stack, stateFilter, overDrawn);
  }
  if (mDrawBeforeChildren) DrawOwn(graphics, w, h, yScale, stack, stateFilter, overDrawn);
  PostDraw(graphics, w, h, yScale, stack);
  stack.Pop();
}

void UIElement::DrawOwn(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack,
                        int stateFilter, const OverDrawnHook* overDrawn) {
  PushLayout(width, height, yScale, stack);
  // Containers (kNoMouseState) draw in every pass, and filter -1 draws every element. Layout and
  // PopState still run for elements that are filtered out.
  if (mState == kNoMouseState || stateFilter == -1 || mState == stateFilter) {
    Draw(graphics, width, height, yScale, stack);
    // The hook runs only in the full pass (filter -1) and only after an element in the over state.
    if (graphics && overDrawn && stateFilter == -1 && mState == kMouseOver) (*overDrawn)(*graphics);
  }
  PopState(width, height, yScale, stack);
}

void UIElement::SortDrawList() {
  mDrawList.clear();
  for (const auto& [name, child] : mChildren) mDrawList.push_back(child);
  std::sort(mDrawList.begin(), mDrawList.end(),
            [](const UIElement* a, const UIElement* b) { return a->mLayer > b->mLayer; });
}

template <typename... Args>
UIElement* UIElement::Find(bool (UIElement::*test)(Args...), Args... args) {
  // A hidden or unclickable element hides its whole subtree from hit tests.
  if (!mClickable || !mShow) return nullptr;
  if (mDrawBeforeChildren && (this->*test)(args...)) return this;
  // This walks the draw list as the last Render built and sorted it.
  for (UIElement* child : mDrawList)
    if (UIElement* hit = child->Find(test, args...)) return hit;
  if (!mDrawBeforeChildren && (this->*test)(args...)) return this;
  return nullptr;
}

UIElement* UIElement::FindOver(int x, int y, int dx, int dy) { return Find(&UIElement::HitTestOver, x, y, dx, dy); }
UIElement* UIElement::FindDrag(int x, int y, int dx, int dy) { return Find(&UIElement::HitTestDrag, x, y, dx, dy); }
UIElement* UIElement::FindClick(int x, int y, int button) { return Find(&UIElement::HitTestClick, x, y, button); }
UIElement* UIElement::FindDblClick(int x, int y, int button) {
  return Find(&UIElement::HitTestDblClick, x, y, button);
}
UIElement* UIElement::FindRelease(int x, int y, int button) {
  return Find(&UIElement::HitTestRelease, x, y, button);
}

UIElement* UIElement::CreateElement(const mrl::Hash& type, const char* name) {
  const mrl::Hash key(name);
  // A duplicate name returns the existing child, so nothing is replaced or leaked.
  if (auto found = mChildren.find(key); found != mChildren.end()) {
    MRL_LOG(mrl::LOG_WARNING) << "UIElement " << key.GetText() << " already exists! Returning existing element.";
    return found->second;
  }
  UIElement* element = UIElementFactoryRegistry::Instance().Create(type);
  if (!element) {
    MRL_LOG(mrl::LOG_ERROR) << "Unabled to create new element of type " << type.GetText() << " with name "
                            << key.GetText() << ".";
    return nullptr;
  }
  auto inserted = mChildren.emplace(key, element).first;
  element->mParent = this;
  // The name points at the map's own key; unordered_map keeps that address valid across rehashing
  // until the entry is erased.
  element->mName = &inserted->first;
  return element;
}

UIElement* UIElement::AddElement(const mrl::Hash& type, const char* name) {
  UIElement* element = CreateElement(type, name);
  if (element) element->InitialiseTree();
  return element;
}

void UIElement::InitialiseTree() {
  Initialise();
  for (const auto& [name, child] : mChildren) child->InitialiseTree();
}

void UIElement::Load(const vlm::xml::Element& node) {
  Deserialise(node);
  const UIElementFactoryRegistry& registry = UIElementFactoryRegistry::Instance();
  for (vlm::xml::Element child = node.FirstChildElement(); child; child = child.NextSiblingElement()) {
    const mrl::Hash type(child.Value());
    // Children of an unregistered type, and children without a name attribute, are skipped
    // silently.
    if (!registry.IsRegistered(type) || !child.HasAttribute("name")) continue;
    const std::string name = child.GetAttribute("name");
    if (name.empty()) continue;
    // A name already used loads the XML into the existing child.
    UIElement* element = CreateElement(type, name.c_str());
    if (!element) continue;
    element->Load(child);
    element->InitialiseTree();
  }
}

UIElement* UIElement::FindElement(const char* name) const {
  auto found = mChildren.find(mrl::Hash(name));
  return found != mChildren.end() ? found->second : nullptr;
}

void UIElement::RemoveElementByName(const char* name) {
  UIElement* child = FindElement(name);
  if (!child) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to find element: " << (name ? name : "");
    return;
  }
  RemoveElement(child);
}

void UIElement::RemoveElement(UIElement* child) {
  // A child with no name is in no map (it is already detached or is a root), so the call does
  // nothing.
  if (!child || !child->mName) return;
  if (child->mParent != this) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to find element: " << child->mName->GetText();
    return;
  }
  // The child is detached before the deferral, so the tree can no longer reach it, draw it or hit
  // it.
  Detach(child);
  UIManager* manager = mrl::Services::Get<UIManager>();
  if (manager && manager->IsDispatching()) {
    // Its own event may be firing: the manager deletes it when the outermost
    // mouse handler returns.
    child->mRemoved = true;
    manager->DeleteLater(child);
    return;
  }
  delete child;
}

void UIElement::Detach(UIElement* child) {
  auto drawn = std::find(mDrawList.begin(), mDrawList.end(), child);
  if (drawn != mDrawList.end()) mDrawList.erase(drawn);
  // The key is erased through mName before mName is cleared; in the other order the lookup would
  // read null.
  mChildren.erase(*child->mName);
  child->mParent = nullptr;
  child->mName = nullptr;
}

bool UIElement::IsInTree() const {
  // Descendants of a removed element keep their parent pointers, so the walk reaches the mRemoved
  // flag from any depth.
  for (const UIElement* element = this; element; element = element->mParent)
    if (element->mRemoved) return false;
  return true;
}

}  // namespace tvk
