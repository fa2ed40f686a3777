#!/usr/bin/python3
"""Translates a TensorFlow Lite model op by op into an ONNX model, so that an independent engine
(onnxruntime) can run the published hand models with their own graph, options and weights.

usage: tflite_to_onnx.py MODEL.tflite OUT.onnx
"""
import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


class Table:
    """One flatbuffer table: fields by their position in the schema."""

    def __init__(self, buf, pos):
        self.buf = buf
        self.pos = pos
        self.vt = pos - struct.unpack_from("<i", buf, pos)[0]
        self.vt_len = struct.unpack_from("<H", buf, self.vt)[0]

    def _off(self, field):
        o = 4 + 2 * field
        return struct.unpack_from("<H", self.buf, self.vt + o)[0] if o < self.vt_len else 0

    def scalar(self, field, fmt, default=0):
        o = self._off(field)
        return struct.unpack_from("<" + fmt, self.buf, self.pos + o)[0] if o else default

    def _indirect(self, field):
        o = self._off(field)
        if not o:
            return None
        p = self.pos + o
        return p + struct.unpack_from("<I", self.buf, p)[0]

    def table(self, field):
        p = self._indirect(field)
        return Table(self.buf, p) if p is not None else None

    def _vector(self, field):
        p = self._indirect(field)
        if p is None:
            return None, 0
        return p + 4, struct.unpack_from("<I", self.buf, p)[0]

    def scalars(self, field, fmt):
        p, n = self._vector(field)
        size = struct.calcsize("<" + fmt)
        return [struct.unpack_from("<" + fmt, self.buf, p + i * size)[0] for i in range(n)]

    def bytes(self, field):
        p, n = self._vector(field)
        return self.buf[p:p + n] if p is not None else b""

    def tables(self, field):
        p, n = self._vector(field)
        out = []
        for i in range(n):
            e = p + 4 * i
            out.append(Table(self.buf, e + struct.unpack_from("<I", self.buf, e)[0]))
        return out

    def string(self, field):
        p, n = self._vector(field)
        return self.buf[p:p + n].decode() if p is not None else ""


# Operator codes and option layouts of the published format.
ADD, CONCATENATION, CONV_2D, DEPTHWISE_CONV_2D, DEQUANTIZE = 0, 2, 3, 4, 6
FULLY_CONNECTED, LOGISTIC, MAX_POOL_2D, RESHAPE, RESIZE_BILINEAR = 9, 14, 17, 22, 23
PAD, MEAN, PRELU = 34, 40, 54
SAME, VALID = 0, 1
ACT_NONE, ACT_RELU, ACT_RELU6 = 0, 1, 3
NHWC_TO_NCHW_AXIS = {0: 0, 1: 2, 2: 3, 3: 1}


class Translator:
    def __init__(self, buf):
        model = Table(buf, struct.unpack_from("<I", buf, 0)[0])
        self.codes = [max(c.scalar(3, "i"), c.scalar(0, "b")) for c in model.tables(1)]
        self.buffers = [b.bytes(0) for b in model.tables(4)]
        graph = model.tables(2)[0]
        self.tensors = graph.tables(0)
        self.graph_inputs = graph.scalars(1, "i")
        self.graph_outputs = graph.scalars(2, "i")
        self.operators = graph.tables(3)
        self.constants = {}
        self.names = {}  # tflite tensor -> (onnx name, is NCHW)
        self.nodes = []
        self.initializers = []
        self.counter = 0

    def shape(self, t):
        return self.tensors[t].scalars(0, "i")

    def tensor_name(self, t):
        return self.tensors[t].string(3)

    def constant(self, t):
        if t in self.constants:
            return self.constants[t]
        tensor = self.tensors[t]
        data = self.buffers[tensor.scalar(2, "I")] if tensor.scalar(2, "I") < len(self.buffers) else b""
        kind = tensor.scalar(1, "b")
        dtype = {0: np.float32, 1: np.float16, 2: np.int32, 4: np.int64}[kind]
        value = np.frombuffer(data, dtype=dtype).reshape(self.shape(t))
        if dtype == np.float16:
            value = value.astype(np.float32)
        self.constants[t] = value
        return value

    def fresh(self, stem):
        self.counter += 1
        return f"{stem}_{self.counter}"

    def init(self, array, stem):
        name = self.fresh(stem)
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def node(self, op, inputs, stem, **attrs):
        out = self.fresh(stem)
        self.nodes.append(helper.make_node(op, inputs, [out], **attrs))
        return out

    def activation(self, x, act):
        if act == ACT_NONE:
            return x
        if act == ACT_RELU:
            return self.node("Relu", [x], "relu")
        if act == ACT_RELU6:
            lo = self.init(np.array(0, np.float32), "zero")
            hi = self.init(np.array(6, np.float32), "six")
            return self.node("Clip", [x, lo, hi], "relu6")
        raise ValueError(f"activation {act}")

    @staticmethod
    def same_pads(size, kernel, stride):
        out = -(-size // stride)
        total = max((out - 1) * stride + kernel - size, 0)
        return total // 2, total - total // 2

    def pads(self, mode, in_shape, kh, kw, sh, sw):
        if mode == VALID:
            return [0, 0, 0, 0]
        top, bottom = self.same_pads(in_shape[1], kh, sh)
        left, right = self.same_pads(in_shape[2], kw, sw)
        return [top, left, bottom, right]

    def value(self, t):
        """The ONNX name of an activation tensor, with its layout."""
        return self.names[t]

    def nchw(self, t):
        name, is_nchw = self.value(t)
        return name if is_nchw else self.node("Transpose", [name], "to_nchw", perm=[0, 3, 1, 2])

    def plain(self, t):
        name, is_nchw = self.value(t)
        return self.node("Transpose", [name], "to_nhwc", perm=[0, 2, 3, 1]) if is_nchw else name

    def translate(self):
        (inp,) = self.graph_inputs
        in_shape = self.shape(inp)
        graph_input = helper.make_tensor_value_info("input", TensorProto.FLOAT, in_shape)
        self.names[inp] = (self.node("Transpose", ["input"], "input_nchw", perm=[0, 3, 1, 2]), True)
        for op in self.operators:
            code = self.codes[op.scalar(0, "I")]
            ins = op.scalars(1, "i")
            outs = op.scalars(2, "i")
            options = op.table(4)
            out = outs[0]
            if code == DEQUANTIZE:
                self.constants[out] = self.constant(ins[0])
                continue
            if code in (CONV_2D, DEPTHWISE_CONV_2D):
                w = self.constant(ins[1])
                b = self.constant(ins[2])
                mode = options.scalar(0, "b")
                sw, sh = options.scalar(1, "i"), options.scalar(2, "i")
                act = options.scalar(3 if code == CONV_2D else 4, "b")
                x_shape = self.shape(ins[0])
                if code == CONV_2D:
                    kernel = w.transpose(0, 3, 1, 2)
                    group = 1
                else:
                    kernel = w.transpose(3, 0, 1, 2)
                    group = x_shape[3]
                kh, kw = kernel.shape[2], kernel.shape[3]
                y = self.node("Conv", [self.nchw(ins[0]), self.init(kernel, "w"), self.init(b, "b")],
                              "conv", strides=[sh, sw], pads=self.pads(mode, x_shape, kh, kw, sh, sw),
                              group=group, kernel_shape=[kh, kw])
                self.names[out] = (self.activation(y, act), True)
            elif code == MAX_POOL_2D:
                mode = options.scalar(0, "b")
                sw, sh = options.scalar(1, "i"), options.scalar(2, "i")
                fw, fh = options.scalar(3, "i"), options.scalar(4, "i")
                pads = self.pads(mode, self.shape(ins[0]), fh, fw, sh, sw)
                y = self.node("MaxPool", [self.nchw(ins[0])], "pool", kernel_shape=[fh, fw],
                              strides=[sh, sw], pads=pads)
                self.names[out] = (self.activation(y, options.scalar(5, "b")), True)
            elif code == ADD:
                a, b = (self.operand(t) for t in ins)
                y = self.node("Add", [a, b], "add")
                self.names[out] = (self.activation(y, options.scalar(0, "b") if options else 0),
                                   self.is_nchw(ins[0]))
            elif code == PAD:
                p = self.constant(ins[1]).astype(np.int64)  # [[before, after]] per NHWC axis
                order = [0, 3, 1, 2]
                pads = [int(p[a][0]) for a in order] + [int(p[a][1]) for a in order]
                y = self.node("Pad", [self.nchw(ins[0]), self.init(np.array(pads, np.int64), "pads")],
                              "pad", mode="constant")
                self.names[out] = (y, True)
            elif code == RESIZE_BILINEAR:
                size = self.constant(ins[1])
                align = options.scalar(2, "?") if options else False
                half = options.scalar(3, "?") if options else False
                mode = "half_pixel" if half else ("align_corners" if align else "asymmetric")
                x_shape = self.shape(ins[0])
                sizes = np.array([x_shape[0], x_shape[3], int(size[0]), int(size[1])], np.int64)
                empty = self.init(np.array([], np.float32), "empty")
                y = self.node("Resize", [self.nchw(ins[0]), empty, empty, self.init(sizes, "sizes")],
                              "resize", mode="linear", coordinate_transformation_mode=mode)
                self.names[out] = (y, True)
            elif code == RESHAPE:
                target = np.array(self.shape(out), np.int64)
                y = self.node("Reshape", [self.plain(ins[0]), self.init(target, "shape")], "reshape")
                self.names[out] = (y, False)
            elif code == CONCATENATION:
                axis = options.scalar(0, "i")
                rank = len(self.shape(ins[0]))
                axis = axis % rank
                if rank == 4:
                    parts = [self.nchw(t) for t in ins]
                    axis = NHWC_TO_NCHW_AXIS[axis]
                else:
                    parts = [self.plain(t) for t in ins]
                y = self.node("Concat", parts, "concat", axis=axis)
                self.names[out] = (self.activation(y, options.scalar(1, "b")), rank == 4)
            elif code == PRELU:
                alpha = self.constant(ins[1])
                channels = alpha.size
                slope = alpha.reshape(channels, 1, 1)
                y = self.node("PRelu", [self.nchw(ins[0]), self.init(slope, "alpha")], "prelu")
                self.names[out] = (y, True)
            elif code == MEAN:
                axes = [int(a) % 4 for a in self.constant(ins[1]).reshape(-1)]
                keep = options.scalar(0, "?") if options else False
                y = self.node("ReduceMean", [self.nchw(ins[0])], "mean",
                              axes=[NHWC_TO_NCHW_AXIS[a] for a in axes], keepdims=1 if keep else 0)
                self.names[out] = (y, bool(keep))
            elif code == FULLY_CONNECTED:
                w = self.constant(ins[1])
                b = self.constant(ins[2])
                x = self.plain(ins[0])
                x = self.node("Flatten", [x], "flatten", axis=1)
                y = self.node("Gemm", [x, self.init(w, "fc_w"), self.init(b, "fc_b")], "fc", transB=1)
                self.names[out] = (self.activation(y, options.scalar(0, "b") if options else 0), False)
            elif code == LOGISTIC:
                name, is_nchw = self.value(ins[0])
                self.names[out] = (self.node("Sigmoid", [name], "sigmoid"), is_nchw)
            else:
                raise ValueError(f"operator {code} is not translated")
        outputs = []
        for t in self.graph_outputs:
            name = self.plain(t)
            final = self.tensor_name(t)
            self.nodes.append(helper.make_node("Identity", [name], [final]))
            outputs.append(helper.make_tensor_value_info(final, TensorProto.FLOAT, self.shape(t)))
        graph = helper.make_graph(self.nodes, "model", [graph_input], outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
        model.ir_version = 7
        return model

    def is_nchw(self, t):
        return t in self.names and self.names[t][1]

    def operand(self, t):
        if t in self.names:
            return self.names[t][0]
        return self.init(self.constant(t), "const")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        model = Translator(f.read()).translate()
    onnx.checker.check_model(model)
    onnx.save(model, sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
