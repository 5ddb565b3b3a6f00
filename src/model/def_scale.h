#pragma once

namespace Def {}
