# Writes the player's man page from its own --help texts, so that the page
# says what the installed program says.
#   cmake -DPLAYER=path/to/orvalune -DVERSION=0.1 -DOUTPUT=orvalune.1 -P make_man_page.cmake

# The text of `PLAYER ARGS...`, made safe for roff: backslashes doubled and
# lines that would read as requests kept as text.
function(help_text out)
  execute_process(COMMAND ${PLAYER} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "'${PLAYER} ${ARGN}' failed: ${status}")
  endif()
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_text(general --help)
set(page ".TH ORVALUNE 1 \"\" \"orvalune ${VERSION}\" \"User Commands\"
.SH NAME
orvalune \\- music visualiser: renders music to video, or plays it live in a window
.SH SYNOPSIS
.B orvalune
.I COMMAND
[\\fIOPTIONS\\fR]
.br
.B orvalune --version
.SH DESCRIPTION
.nf
${general}.fi
")
foreach(command render snapshot play live)
  help_text(text ${command} --help)
  string(APPEND page ".SH \"orvalune ${command}\"\n.nf\n${text}.fi\n")
endforeach()
string(APPEND page ".SH ENVIRONMENT
.TP
.B ORVALUNE_PLUGIN
The visualiser plug-in to load, in place of the installed libOrvalune.so.
.SH EXIT STATUS
0 on success, 1 with one line on standard error when something fails, 2 for a
command line that makes no sense, 130 when interrupted.
.SH FILES
.TP
.I lib/orvalune/libOrvalune.so
beside the installed bin/ folder: the plug-in the player loads.
")
file(WRITE ${OUTPUT} "${page}")
