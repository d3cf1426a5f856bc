let timeoutId;

function keyPress() {
  clearTimeout(timeoutId);
  alert('/korvane/键盘有操作');
  timeoutId = setTimeout(function() {
  alert('/korvane/键盘无操作');
  }, 1000); // N秒钟后弹出"键盘无操作"对话框
}

document.addEventListener('keydown', keyPress);
//document.addEventListener('keyup', keyPress);