function Todayreception(){
// 点击【今日接待】
// 获取客户标签元素
let customerTab = document.querySelector('.conv-tab .conv-today');
// 模拟鼠标点击事件
let mouseEvent = document.createEvent('MouseEvents');
mouseEvent.initEvent('click', true, true);
// 触发点击事件
customerTab.dispatchEvent(mouseEvent);
}
Todayreception()