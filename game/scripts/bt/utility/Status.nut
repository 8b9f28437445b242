// Task results as scripts return them.
g_btStatus <- {
  SUCCESS = 0,
  FAILURE = 1,
  RUNNING = 2,
  BREAK = 3
};
