// The checkpoint script of level01 (checkpoint.nut): once the level runs it
// asks for checkpoint slot 1 (slot 0 is written by the level load itself)
// and reports where each checkpoint went, or that it could not be written.
function Activate(state) {
  state.regcheckptsave();
  if (_checkpoints.save(1))
    print("level01: checkpoint 1 scheduled.");
}

function Deactivate(state) {
  state.unregcheckptsave();
}

function OnCheckpointSave(state, level, slot) {
  print("level01: checkpoint " + level + "." + slot + " written.");
}

function OnCheckpointSaveFailed(state, level, slot) {
  print("level01: checkpoint " + level + "." + slot + " NOT written (see the log).");
}
