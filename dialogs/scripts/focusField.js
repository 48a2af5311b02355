// Gives the keyboard focus to the first of the fields (elements, or null for one the page lacks)
// that the page shows; true when one took it. Kept to one short line: the trace holds a script of
// up to 200 characters whole, and the benchmark's floor replays what the trace holds.
function(){for(var e of arguments)if(e&&e.getClientRects().length)return e.focus(),!0;return!1}
