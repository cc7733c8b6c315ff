#pragma once

#include <string>
#include <vector>

namespace stylora::cli {

// stylora-cli format [--options FILE] [--set NAME=VALUE]... [--html | --css] [--eol keep|lf|crlf]
//                    [-o OUT | --in-place] FILE
// stylora-cli compress [--preset FILE] [--html | --css] [--eol keep|lf|crlf] [-o OUT | --in-place] FILE
// 0: formatted; 1: the engine failed (one line on stderr); 2: usage error or unreadable file.
int RunFormat(const std::vector<std::string>& args, bool compress);

}  // namespace stylora::cli
