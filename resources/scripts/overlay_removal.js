		function getByClass(oParent, sClass){
    var aResult=[];
    var aEle=oParent.getElementsByTagName('*');
    
    for(var i=0;i<aEle.length;i++){
        if(aEle[i].className==sClass)
        {
            aResult.push(aEle[i]);
        }
    }
    
    return aResult;
}
 var oUl=document.getElementById('app');
    var aBox=getByClass(oUl, 'fullscreen-dialog-manager');
	for(var i=0;i<aBox.length;i++){
		aBox[i].parentNode.removeChild(aBox[i]);
        
    }