// A tap after the device's last node, on the audio thread: what the page
// sends to the speakers, in blocks that say up to which frame of the
// context's clock they go, so that the program can ask for everything
// played until now (wave_contract_web.cpp).
var contractTap = {ready: false, blocks: [], through: 0};
var tapSource = `class ContractTap extends AudioWorkletProcessor {
  constructor() { super(); this.block = new Int16Array(2 * 1024); this.at = 0; }
  process(inputs, outputs) {
    const input = inputs[0];
    const l = input.length ? input[0] : null, r = input.length > 1 ? input[1] : l;
    for (let i = 0; i < 128; i++) {
      this.block[this.at++] = l ? Math.max(-32768, Math.min(32767, Math.round(l[i] * 32768))) : 0;
      this.block[this.at++] = r ? Math.max(-32768, Math.min(32767, Math.round(r[i] * 32768))) : 0;
    }
    if (this.at == this.block.length) {
      this.port.postMessage({samples: this.block, through: currentFrame + 128});
      this.block = new Int16Array(2 * 1024); this.at = 0;
    }
    return true;
  }
}
registerProcessor('contract-tap', ContractTap);`;
var tapWaiting = setInterval(function() {
  var audio = Module.webAudio;
  if (!audio) return;
  clearInterval(tapWaiting);
  var url = URL.createObjectURL(new Blob([tapSource], {type: 'text/javascript'}));
  audio.context.audioWorklet.addModule(url).then(function() {
    var node = new AudioWorkletNode(audio.context, 'contract-tap',
                                    {numberOfInputs: 1, numberOfOutputs: 1, channelCount: 2,
                                     channelCountMode: 'explicit'});
    node.port.onmessage = function(e) {
      contractTap.blocks.push(e.data.samples);
      contractTap.through = e.data.through;
    };
    audio.output.connect(node);
    node.connect(audio.context.destination);
    contractTap.ready = true;
  });
}, 5);
