// The behaviour-state bits that tag tasks and that "Stimulate" sets.
g_btTags <- {
  ALERT = 0,
  HUNGRY = 1,
  TIRED = 2
};
