(function () {
  let box = document.getElementById("replyTextarea");
  return box === null ? "" : String(box.value);
})()