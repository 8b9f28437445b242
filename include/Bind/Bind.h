// The script binding layer: C++ classes, functions and values in the script
// machine. See README.md beside this header.
#pragma once

#include <Bind/Box.h>
#include <Bind/Call.h>
#include <Bind/Class.h>
#include <Bind/ClassRegistry.h>
#include <Bind/DefaultVM.h>
#include <Bind/FixedPool.h>
#include <Bind/Function.h>
#include <Bind/Life.h>
#include <Bind/Object.h>
#include <Bind/Script.h>
#include <Bind/Table.h>
#include <Bind/TypeInfo.h>
#include <Bind/Value.h>
