# Writes the man page and the bash completion of stylora-cli from the
# program's own --help texts, so that neither can disagree with it.
#   cmake -DCLI=path/to/stylora-cli -DVERSION=x.y -DMAN=out.1 -DCOMPLETION=out -P manpage.cmake
set(commands check format compress w3c lsp rules)

function(help_of out)
  execute_process(COMMAND ${CLI} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${ARGN} failed (${rc})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text shown as it is: backslashes doubled, and a line that begins with . or '
# kept from reading as a request.
function(roff_literal out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(main --help)
roff_literal(main_roff "${main}")
set(page ".TH STYLORA-CLI 1 \"\" \"stylora-cli ${VERSION}\" \"User Commands\"
.SH NAME
stylora-cli \\- check, re-format and compress CSS style sheets and the style elements of HTML pages
.SH SYNOPSIS
.nf
${main_roff}.fi
.SH COMMANDS
")
set(completion_cases "")
foreach(command IN LISTS commands)
  help_of(text ${command} --help)
  roff_literal(text_roff "${text}")
  string(APPEND page ".SS ${command}\n.nf\n${text_roff}.fi\n")
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${text}")
  if(text MATCHES " -o ")
    list(APPEND options -o)
  endif()
  list(REMOVE_DUPLICATES options)
  list(JOIN options " " options)
  string(APPEND completion_cases "    ${command}) options=\"${options}\" ;;\n")
endforeach()
help_of(rules rules)
roff_literal(rules_roff "${rules}")
string(APPEND page ".SH PROJECT FILE
A file named
.B .stylora.toml
in the folder of a checked, formatted or compressed file, or above it (up to a
repository root or the home folder), holds a team's settings: the section
.B [check]
(level, baseline, rules = { NAME = \"off\" | \"info\" | \"warning\" | \"error\" }, exclude = [patterns]),
.B [format]
and
.B [compress]
(the options of
.BR \"format \\-\\-list\\-options\" ).
Disable comments in a sheet silence rules by name:
.BR \"/* stylora\\-disable\\-next\\-line RULE */\" ,
.B \"/* stylora\\-disable RULE */\"
up to
.BR \"/* stylora\\-enable RULE */\" .
.SH RULES
.nf
${rules_roff}.fi
.SH EXIT STATUS
0: no file has an error; 1: a file has an error (or the formatting engine failed on one);
2: a usage error, an unreadable file, a bad project file, or nothing was checked.
.B lsp
ends with 0 after the client's shutdown and exit, else 1.
.SH ENVIRONMENT
.TP
.B NO_COLOR
when set and not empty, check prints no colours unless \\-\\-color always asks for them.
.TP
.BR http_proxy \", \" https_proxy
the proxy of the w3c command, by the scheme of the service's address.
.SH SEE ALSO
.BR stylora (1)
")
file(WRITE ${MAN} "${page}")

list(JOIN commands " " COMMANDS)
set(COMPLETION_CASES "${completion_cases}")
set(template [==[# bash completion for stylora-cli -*- shell-script -*-
# Generated from the program's --help texts by packaging/manpage.cmake.
_stylora_cli()
{
    local cur prev words cword
    _init_completion || return
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W '@COMMANDS@ --help --version' -- "$cur"))
        return
    fi
    local options=''
    case ${words[1]} in
@COMPLETION_CASES@    esac
    case $prev in
        --format)
            if [[ ${words[1]} == check ]]; then
                COMPREPLY=($(compgen -W 'text json sarif github' -- "$cur"))
            else
                COMPREPLY=($(compgen -W 'text json' -- "$cur"))
            fi
            return ;;
        --color|--colour) COMPREPLY=($(compgen -W 'auto always never' -- "$cur")); return ;;
        --baseline) COMPREPLY=($(compgen -W 'widely newly off' -- "$cur")); return ;;
        --eol) COMPREPLY=($(compgen -W 'keep lf crlf' -- "$cur")); return ;;
        --defs) _filedir -d; return ;;
        --config|--options|--preset|-o) _filedir; return ;;
        --spec|--set|--profile|--medium|--service) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _filedir
    fi
} &&
    complete -F _stylora_cli stylora-cli
]==])
string(CONFIGURE "${template}" completion @ONLY)
file(WRITE ${COMPLETION} "${completion}")
