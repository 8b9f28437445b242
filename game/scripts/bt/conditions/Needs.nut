// The guard's needs; none is ever met in the sample, so the guard patrols.
g_btConditions.SeesEnemy <- function(owner) { return g_btStatus.FAILURE; };
g_btConditions.HasFood <- function(owner) { return g_btStatus.FAILURE; };
g_btConditions.IsSafe <- function(owner) { return g_btStatus.FAILURE; };
