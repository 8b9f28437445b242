// The demo menu's button script. Its top-level code runs before every event
// function, so it only creates its counter once.
if (!("gMenuClicks" in getroottable())) {
  ::gMenuClicks <- 0;
}

// The button: count the clicks on its label.
function OnClick(element) {
  ::gMenuClicks++;
  local label = element.getUIText("Label");
  if (label != null) {
    label.text = "Clicked " + ::gMenuClicks;
  }
}

function OnOver(element) {
  print("Menu button: pointer over.");
}

function OnOut(element) {
  print("Menu button: pointer out.");
}
