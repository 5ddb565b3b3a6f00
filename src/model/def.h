#pragma once
// Static tables and calculations shared by the whole program.
namespace Def {}
