(function (text) {
  let box = document.getElementById("replyTextarea");
  if (box === null || box.value.trim() !== text.trim()) {
    return false;
  }
  box.value = "";
  box.dispatchEvent(new Event("input", {bubbles: true}));
  return true;
})("REPLYTEXT")